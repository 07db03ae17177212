# Fails, naming each file and line, when a file of the core includes the hosts or the
# platform layer, or a GUI or desktop-service header: the core reaches the desktop only
# through its ports (core/ports/), which platform/ and host/ implement.
#
#   cmake -DSOURCE_DIR=<top of the tree> -P check_core_includes.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not set")
endif()

# An include line whose target starts with one of these is refused.
set(forbidden
  "host/" "platform/"                                   # the layers above the core
  "gtk/" "gdk/" "gdk-pixbuf/" "webkit2/" "webkit/" "jsc/"  # GTK and WebKitGTK
  "X11/" "libsecret/"                                   # X11 and the Secret Service
  "gio/" "libayatana-appindicator/" "libappindicator/")

file(GLOB_RECURSE files LIST_DIRECTORIES false
  "${SOURCE_DIR}/core/*.h" "${SOURCE_DIR}/core/*.hpp" "${SOURCE_DIR}/core/*.cpp" "${SOURCE_DIR}/core/*.cc")
list(SORT files)

set(found 0)
foreach(file IN LISTS files)
  file(STRINGS "${file}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      set(target "${CMAKE_MATCH_1}")
      foreach(prefix IN LISTS forbidden)
        string(FIND "${target}" "${prefix}" at)
        if(at EQUAL 0)
          file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
          message("${rel}:${number}: the core includes \"${target}\"")
          math(EXPR found "${found} + 1")
          break()
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()

if(found GREATER 0)
  message(FATAL_ERROR "${found} include(s) of host/, platform/ or a GUI library in core/; go through core/ports/")
endif()
list(LENGTH files count)
message(STATUS "core include check: ${count} files, none includes host/, platform/ or a GUI library")
