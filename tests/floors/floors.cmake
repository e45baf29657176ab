# The debugger's floors, lowest first: each folder of vek/ includes headers of
# its own floor and the floors below it only, so that it can be read and
# changed knowing only those.
#   resources  menu, tool-bar and help tables (data, no code of ours)
#   core       simulator, loader, debug information, support routines
#   command    the command language, run control, extensions' C interface
#   start      the vek program without a screen
#   shell      main window, host windows, Command window, settings, dialogs
#   views      the debugger's windows, built in the shell's host windows
# Besides: vek/core, vek/command, vek/start, vek/resources and the views'
# model folders (views/*model) use no Qt, so that vek also runs with no
# display and the view logic is tested without one.
#
# cmake -DROOT=<source folder> -P floors.cmake
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not given")
endif()

set(floors resources core command start shell views)
set(noqt resources core command start views/model views/machinemodel views/varmodel)

set(faults "")
set(rank 0)
foreach(floor ${floors})
  # the floors this one may include: itself and those below
  list(SUBLIST floors 0 ${rank} below)
  list(APPEND below ${floor})
  math(EXPR rank "${rank} + 1")
  file(GLOB_RECURSE files ${ROOT}/vek/${floor}/*.h ${ROOT}/vek/${floor}/*.cpp ${ROOT}/vek/${floor}/*.c)
  foreach(file ${files})
    # vek/ headers named from the source folder (in quotes or brackets),
    # and relative names that climb out of the file's own folder
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](vek/|[^\">]*[.][.]/)")
    foreach(line ${includes})
      file(RELATIVE_PATH rel ${ROOT} ${file})
      string(STRIP "${line}" line)
      if(line MATCHES "[.][.]/")
        list(APPEND faults "${rel} (${floor}) includes by a relative path: ${line}")
        continue()
      endif()
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]vek/([^/\">]+).*" "\\1" target "${line}")
      list(FIND below ${target} found)
      if(found EQUAL -1)
        list(APPEND faults "${rel} (${floor}) reaches up: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

foreach(folder ${noqt})
  file(GLOB_RECURSE files ${ROOT}/vek/${folder}/*.h ${ROOT}/vek/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*<Q")
    foreach(line ${includes})
      file(RELATIVE_PATH rel ${ROOT} ${file})
      string(STRIP "${line}" line)
      list(APPEND faults "${rel} uses Qt: ${line}")
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "the debugger's folders include upwards:\n${text}")
endif()
list(LENGTH floors n)
message(STATUS "vek: ${n} floors, every include one way")
