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

message(STATUS "Installing: ${pat_target}")
file(MAKE_DIRECTORY "${pat_folder}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy "${pat_program}" "${pat_temporary}"
  RESULT_VARIABLE pat_copied)
if(NOT pat_copied EQUAL 0)
  file(REMOVE "${pat_temporary}")
  message(FATAL_ERROR "Cannot copy ${pat_program} into ${pat_folder}")
endif()
# On the medium before it takes the name.
execute_process(COMMAND sync "${pat_temporary}")
execute_process(COMMAND ${CMAKE_COMMAND} -E rename "${pat_temporary}" "${pat_target}"
  RESULT_VARIABLE pat_renamed)
if(NOT pat_renamed EQUAL 0)
  file(REMOVE "${pat_temporary}")
  message(FATAL_ERROR "Cannot put the program in place as ${pat_target}")
endif()
