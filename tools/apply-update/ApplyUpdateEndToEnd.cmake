# End-to-end check of the apply step with the real programs, run by ctest (cmake -P with APPLY,
# BUNDLE_TOOL, LAUNCHER, SOURCE_DIR, WORK): a device starts its packaged launcher; a bundle made by
# vlx-bundle with the development key brings a version that never reaches its warnings; after
# three starts the apply step goes back, and the launcher started there writes its alive mark.

# expect("what went wrong" <condition>...): the condition as if() takes it, in the caller's variables.
function(expect what)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "${what}")
  endif()
endfunction()

function(apply_step)
  execute_process(COMMAND "${APPLY}" --settings "${WORK}/settings.toml" RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vlx-apply-update failed (${rc}):\n${err}")
  endif()
  set(log "${err}" PARENT_SCOPE)
endfunction()

function(expect_current expected)
  file(READ_SYMLINK "${WORK}/launcher/current" target)
  if(NOT target STREQUAL expected)
    message(FATAL_ERROR "current is ${target}, expected ${expected}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/packaged/bin" "${WORK}/bad/bin")
file(READ "${SOURCE_DIR}/config/development.toml" settings)
string(REPLACE "shared_root = \"var/storage\"" "shared_root = \"shared\"" settings "${settings}")
string(REPLACE "public_key_file = \"" "public_key_file = \"${SOURCE_DIR}/" settings "${settings}")
string(REPLACE "# root = \"var/launcher\"" "root = \"launcher\"" settings "${settings}")
string(REPLACE "# packaged_dir = \"/usr\"" "packaged_dir = \"packaged\"" settings "${settings}")
# No content server answers here; the launcher still goes through its boot to the warnings.
string(REPLACE "base_address = \"http://127.0.0.1:8642\"" "base_address = \"http://127.0.0.1:9\"" settings "${settings}")
file(WRITE "${WORK}/settings.toml" "${settings}")

# The packaged launcher is the build's; the bundled version exits at once.
file(WRITE "${WORK}/packaged/bin/vlx-launcher" "#!/bin/sh\nexec \"${LAUNCHER}\" \"$@\"\n")
file(WRITE "${WORK}/bad/bin/vlx-launcher" "#!/bin/sh\nexit 1\n")
file(CHMOD "${WORK}/packaged/bin/vlx-launcher" "${WORK}/bad/bin/vlx-launcher" PERMISSIONS OWNER_READ OWNER_WRITE
  OWNER_EXECUTE)

apply_step()
expect_current("${WORK}/packaged")

file(MAKE_DIRECTORY "${WORK}/shared/QDV/Temp")
execute_process(COMMAND "${BUNDLE_TOOL}" make --folder "${WORK}/bad" --name "VLX LAUNCHER" --package com.kestrion.vlx
    --ver 9.9.9 --program bin/vlx-launcher
    --key "${SOURCE_DIR}/tools/content-server/catalogue/keys/development-private.pem"
    --output "${WORK}/shared/QDV/Temp/launcher.apk" RESULT_VARIABLE rc)
expect("vlx-bundle could not make the launcher bundle" rc EQUAL 0)

foreach(start 1 2 3)
  apply_step()
  expect_current("versions/9.9.9")
  expect("the applied bundle is still there" NOT EXISTS "${WORK}/shared/QDV/Temp/launcher.apk")
  execute_process(COMMAND "${WORK}/launcher/current/bin/vlx-launcher" RESULT_VARIABLE rc)
  expect("the broken version ran" NOT rc EQUAL 0)
endforeach()

apply_step()
expect_current("${WORK}/packaged")
string(FIND "${log}" "9.9.9 did not reach its main loop in 3 starts" found)
expect("the roll-back is not logged:\n${log}" found GREATER -1)

execute_process(COMMAND "${WORK}/launcher/current/bin/vlx-launcher" --headless --settings "${WORK}/settings.toml"
    --seconds 20 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${out}" "state WARNING" warned)
expect("the packaged launcher did not reach WARNING (${rc}):\n${out}\n${err}" warned GREATER -1)
expect("the launcher wrote no alive mark" EXISTS "${WORK}/launcher/handover/alive")
file(REMOVE_RECURSE "${WORK}")
