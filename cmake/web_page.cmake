# The web page in a native build: where QUILLON_WEB_PAGE names the page built by the emscripten
# toolchain (cmake/emscripten.cmake; its build's quillon-web/), the page is installed under
# share/quillon/web, and so shipped in the Debian package, and its browser tests run against
# this build's programs. Included by CMakeLists.txt after the programs and the tests.
set(QUILLON_WEB_PAGE "" CACHE PATH
  "The built web page to install and test (a build's quillon-web/)")
if(QUILLON_WEB_PAGE AND NOT EMSCRIPTEN)
  if(NOT EXISTS "${QUILLON_WEB_PAGE}/index.html")
    message(WARNING "${QUILLON_WEB_PAGE} holds no index.html: build the page first")
  endif()
  install(DIRECTORY "${QUILLON_WEB_PAGE}/" DESTINATION ${CMAKE_INSTALL_DATADIR}/quillon/web
    FILES_MATCHING PATTERN "*.html" PATTERN "*.css" PATTERN "*.js")
  if(QUILLON_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING)
    # Every example and the flawed lists in headless Chromium, and a 50 MiB list; skipped (exit
    # 77) where chromium, chromium-driver or python3-selenium is missing.
    add_test(NAME web_page
      COMMAND sh ${PROJECT_SOURCE_DIR}/tests/web/run.sh ${QUILLON_WEB_PAGE}
              $<TARGET_FILE:quillon> $<TARGET_FILE:quillon-probe> ${PROJECT_SOURCE_DIR}/examples
              $<TARGET_FILE:quillon_make_list>)
    set_tests_properties(web_page PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
    # The list maker, which the benchmark alone builds otherwise, is built for the test.
    add_custom_target(quillon_web_test_tools ALL DEPENDS quillon_make_list)
  endif()
endif()
