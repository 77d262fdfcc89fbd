# The firecrackers' pictures from the headless program, with the stand-in pack.
if(ZELVORA_TESTS AND TARGET zelvora)
  add_test(NAME desktop_crackers_shots
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/desktop/crackers_shots_test.sh $<TARGET_FILE:zelvora>)
  set_tests_properties(desktop_crackers_shots PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
