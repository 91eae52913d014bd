# Installs the build into a fresh prefix and starts the installed host there in a screenshot
# run, with no library path set: the host must find its libraries, the plug-in and the libraries
# it looks up by name through the installation alone, and show what the build's host shows.
#   cmake -DBUILD_DIR=... -DFUNDHOST=<the build's host> -DPREFIX=... -P InstallAndRun.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  OUTPUT_QUIET RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()
function(screenshot host name)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH HOME=${PREFIX}/home QT_QPA_PLATFORM=offscreen
            ${host} --db ${PREFIX}/home/${name}.db --screenshot ${PREFIX}/${name}.png
    RESULT_VARIABLE status ERROR_VARIABLE errors TIMEOUT 50)
  if(NOT status EQUAL 0 OR NOT EXISTS ${PREFIX}/${name}.png)
    message(FATAL_ERROR "${host} exited with ${status} and no screenshot: ${errors}")
  endif()
endfunction()
screenshot(${PREFIX}/bin/fundhost installed)
screenshot(${FUNDHOST} built)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${PREFIX}/installed.png ${PREFIX}/built.png
  RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "the installed host shows another window than the build's: compare ${PREFIX}/installed.png and built.png")
endif()
