# Installs the program as the prefix's own pat-downloader (cmake --install,
# and make install through it). The folder is the user's: the configuration,
# the header files, the com<N> links and the records in it stay as they are.
# The program is copied beside the old one under a name of its own and then
# renamed over it, so a copy that is running keeps its file and a failed
# copy leaves the old program whole.
#   pat_program: the built program, set by the install rule.

set(pat_folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(pat_target "${pat_folder}/pat-downloader")
string(RANDOM LENGTH 8 pat_suffix)
set(pat_temporary "${pat_folder}/.pat-downloader.install-${pat_suffix}")

# cmake -E <command> from to; when it fails the temporary copy goes and the
# install stops with `failure`.
function(pat_install_step command from to failure)
  execute_process(COMMAND ${CMAKE_COMMAND} -E ${command} "${from}" "${to}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(REMOVE "${pat_temporary}")
    message(FATAL_ERROR "${failure}")
  endif()
endfunction()

message(STATUS "Installing: ${pat_target}")
file(MAKE_DIRECTORY "${pat_folder}")
pat_install_step(copy "${pat_program}" "${pat_temporary}"
  "Cannot copy ${pat_program} into ${pat_folder}")
# On the medium before it takes the name.
execute_process(COMMAND sync "${pat_temporary}")
pat_install_step(rename "${pat_temporary}" "${pat_target}"
  "Cannot put the program in place as ${pat_target}")
