# Installs what is built into a staging folder (DESTDIR, so no file can land
# outside it) under a prefix of its own, and checks what arrived there.
# Takes BUILD_DIR, STAGE_DIR, VALIDATE, BINDIR and DATADIR.
set(prefix /opt/trevalo-check)
set(root "${STAGE_DIR}${prefix}")
file(REMOVE_RECURSE "${STAGE_DIR}")

set(ENV{DESTDIR} "${STAGE_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
unset(ENV{DESTDIR})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed:\n${output}")
endif()

set(problems "")
macro(problem text)
  string(APPEND problems "  ${text}\n")
endmacro()

# Everything goes under the prefix.
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${STAGE_DIR}" "${STAGE_DIR}/*")
foreach(file IN LISTS installed)
  if(NOT "/${file}" MATCHES "^${prefix}/")
    problem("outside the prefix: /${file}")
  endif()
endforeach()

foreach(program trevalo trevalo-server)
  if(NOT EXISTS "${root}/${BINDIR}/${program}" OR IS_DIRECTORY "${root}/${BINDIR}/${program}")
    problem("no program ${BINDIR}/${program}")
  endif()
endforeach()

set(entry "${root}/${DATADIR}/applications/trevalo.desktop")
if(NOT EXISTS "${entry}")
  problem("no desktop entry ${DATADIR}/applications/trevalo.desktop")
else()
  execute_process(COMMAND "${VALIDATE}" "${entry}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    problem("desktop-file-validate (exit ${result}):\n${output}")
  endif()

  file(STRINGS "${entry}" lines)
  set(exec "")
  set(icon "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^Exec=([^ ]+)")
      set(exec "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^Icon=(.+)$")
      set(icon "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(exec STREQUAL "" OR NOT EXISTS "${root}/${BINDIR}/${exec}")
    problem("Exec=${exec} names no installed program")
  endif()

  # The entry's icon, in a size folder that matches the picture's own size.
  set(hicolor "${root}/${DATADIR}/icons/hicolor")
  file(GLOB pictures "${hicolor}/*/apps/${icon}.png")
  file(GLOB scalable "${hicolor}/scalable/apps/${icon}.svg")
  if(icon STREQUAL "" OR (NOT pictures AND NOT scalable))
    problem("Icon=${icon} has no picture under ${DATADIR}/icons/hicolor")
  endif()
  foreach(picture IN LISTS pictures)
    # A PNG holds its width and height as 32-bit numbers at bytes 16 to 23.
    file(READ "${picture}" header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 32 8 width)
    string(SUBSTRING "${header}" 40 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    file(RELATIVE_PATH place "${hicolor}" "${picture}")
    if(NOT place STREQUAL "${width}x${height}/apps/${icon}.png")
      problem("the ${width} by ${height} icon is at ${place}")
    endif()
  endforeach()
endif()

if(problems)
  message(FATAL_ERROR "installed into ${root}:\n${problems}")
endif()
file(REMOVE_RECURSE "${STAGE_DIR}")
