// The launch and every screen change find screens by class name only.
#include "harness.h"

#include "app/screen.h"

using testing_support::GameTest;

using ScreenRegistryTest = GameTest;

TEST_F(ScreenRegistryTest, CreateScreenMakesTheNamedScreenOrAnEmptySceneForOneThisBuildLacks) {
    boot();
    ASSERT_TRUE(game::isScreenRegistered("Main_Screen"));
    zel::Scene* title = game::createScreen("Main_Screen");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->screenClassName(), "Main_Screen");

    // A name the registry does not know still yields a scene, only one without children, so a
    // caller gets no null to handle. The miss is logged by createScreen alone: a line from the
    // isScreenRegistered query would make the count 2.
    EXPECT_FALSE(game::isScreenRegistered("No_Such_Screen"));
    zel::Scene* none = game::createScreen("No_Such_Screen");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->getChildren().empty());
    EXPECT_EQ(s().log().count("log", "text", "screen not in this build: No_Such_Screen"), 1u);
}
