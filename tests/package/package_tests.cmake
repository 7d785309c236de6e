# Shell-driven tests of the installed tree, its validators and the Debian package. The ones
# that install share a lock: each install writes the build folder's install manifest.
foreach(name staged_install validators deb completion)
  add_test(NAME package.${name}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/${name}_test.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} ${SORVANE_APP_ID})
  set_tests_properties(package.${name} PROPERTIES SKIP_RETURN_CODE 77)
endforeach()
set_tests_properties(package.staged_install package.validators package.deb PROPERTIES RESOURCE_LOCK sorvane_install)
