/*
 * Passes the engine's sound requests to the page's JavaScript player through small EM_JS bridges.
 * The methods turn C++ strings and bools into the pointers and ints a bridge takes, and the bridge
 * turns them back into JavaScript values. Nothing is stored or queued here, so a call made while
 * the player is absent is dropped, not replayed later.
 */
#include "web_audio.h"

#include <emscripten/emscripten.h>

namespace web {

namespace {
// Every call is safe before the page's half exists (a run under Node, a script run): it does nothing.
EM_JS(void, js_play_effect, (unsigned id, const char* path, int loop, float gain), {
    if (Module.zelAudio) Module.zelAudio.playEffect(id, UTF8ToString(path), !!loop, gain);
});
EM_JS(void, js_stop_effect, (unsigned id), { if (Module.zelAudio) Module.zelAudio.stopEffect(id); });
EM_JS(void, js_stop_all_effects, (), { if (Module.zelAudio) Module.zelAudio.stopAllEffects(); });
EM_JS(void, js_effects_volume, (float v), { if (Module.zelAudio) Module.zelAudio.setEffectsVolume(v); });
EM_JS(void, js_play_music, (const char* path, int loop), {
    if (Module.zelAudio) Module.zelAudio.playMusic(UTF8ToString(path), !!loop);
});
EM_JS(void, js_stop_music, (), { if (Module.zelAudio) Module.zelAudio.stopMusic(); });
EM_JS(void, js_music_volume, (float v), { if (Module.zelAudio) Module.zelAudio.setMusicVolume(v); });
// Serves both directions: 1 pauses and 0 resumes, with `!!` giving the page a real boolean.
EM_JS(void, js_pause_all, (int paused), { if (Module.zelAudio) Module.zelAudio.setPaused(!!paused); });
} // namespace

void WebAudioBackend::playEffect(unsigned id, const std::string&, const std::string& path, bool loop, float gain) {
    // The pointer need only last for this call, since UTF8ToString copies the text into a
    // JavaScript string before the bridge returns.
    js_play_effect(id, path.c_str(), loop ? 1 : 0, gain);
}
void WebAudioBackend::stopEffect(unsigned id) { js_stop_effect(id); }
void WebAudioBackend::stopAllEffects() { js_stop_all_effects(); }
void WebAudioBackend::setEffectsVolume(float v) { js_effects_volume(v); }
// As in playEffect, the `file` argument is ignored and only `path` reaches the page.
void WebAudioBackend::playMusic(const std::string&, const std::string& path, bool loop) { js_play_music(path.c_str(), loop ? 1 : 0); }
void WebAudioBackend::stopMusic() { js_stop_music(); }
void WebAudioBackend::setMusicVolume(float v) { js_music_volume(v); }
void WebAudioBackend::pauseAll() { js_pause_all(1); }
void WebAudioBackend::resumeAll() { js_pause_all(0); }

} // namespace web
