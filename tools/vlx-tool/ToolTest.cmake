# End-to-end checks of vlx-tool, run by ctest (cmake -P with TOOL, SOURCE_DIR, BINARY_DIR, WORK):
# the build's encrypted defaults decrypt to their sources, encrypt and decrypt round trip, the
# settings are shown and edited, shots are solved from standard input, kept accuracy checks are
# listed, the usage table is printed, bad command lines are refused with exit 2 and provisioning
# refuses to go on without a PIN or the flag.

function(run_tool out_var)
  cmake_parse_arguments(ARG "FAIL" "INPUT" "ARGS" ${ARGN})
  set(input_args)
  if(ARG_INPUT)
    set(input_args INPUT_FILE "${ARG_INPUT}")
  endif()
  execute_process(COMMAND "${TOOL}" --settings "${WORK}/settings.toml" ${ARG_ARGS} ${input_args}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(ARG_FAIL AND rc EQUAL 0)
    message(FATAL_ERROR "vlx-tool ${ARG_ARGS} should have failed:\n${out}")
  elseif(NOT ARG_FAIL AND NOT rc EQUAL 0)
    message(FATAL_ERROR "vlx-tool ${ARG_ARGS} failed (${rc}):\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(expect_equal actual expected what)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(FATAL_ERROR "${what}:\n  got      [${actual}]\n  expected [${expected}]")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
# The development key, but a storage root of the test's own.
file(READ "${SOURCE_DIR}/config/development.toml" settings)
string(REGEX REPLACE "shared_root = \"[^\"]*\"" "shared_root = \"shared\"" settings "${settings}")
file(WRITE "${WORK}/settings.toml" "${settings}")

# Every packaged default decrypts to its plain source.
file(GLOB sources "${SOURCE_DIR}/resources/Config/*.json")
foreach(source IN LISTS sources)
  get_filename_component(name "${source}" NAME_WE)
  run_tool(text ARGS decrypt "${BINARY_DIR}/resources/Config/${name}.bytes")
  file(READ "${source}" expected)
  expect_equal("${text}" "${expected}" "decrypted Config/${name}")
endforeach()

# Encrypt from standard input, decrypt again; non-JSON is refused with --json.
file(WRITE "${WORK}/plain.txt" "{\"detection\":3,\"error\":1,\"etc\":0,\"log\":[\"a\",\"b\"]}")
run_tool(ignored ARGS encrypt "${WORK}/shared/QDV/Log/444F4E4F54455241534554484546494C452E.bin" INPUT "${WORK}/plain.txt")
run_tool(text ARGS decrypt "${WORK}/shared/QDV/Log/444F4E4F54455241534554484546494C452E.bin")
expect_equal("${text}" "{\"detection\":3,\"error\":1,\"etc\":0,\"log\":[\"a\",\"b\"]}" "round trip")
run_tool(text ARGS log)
expect_equal("${text}" "detection 3\nerror 1\netc 0\nlog 2\n" "log counts")
file(WRITE "${WORK}/bad.txt" "not json")
run_tool(ignored FAIL ARGS encrypt "${WORK}/bad.bytes" --json --input "${WORK}/bad.txt")

# Settings: none stored yet, then created from the default by an edit.
run_tool(ignored FAIL ARGS settings show)
run_tool(text ARGS settings set bgmvolume 35)
expect_equal("${text}" "bgmvolume = 35\n" "settings set")
run_tool(text ARGS settings show)
if(NOT text MATCHES "\"bgmvolume\": 35" OR NOT text MATCHES "\"type\": 4")
  message(FATAL_ERROR "settings show: ${text}")
endif()
run_tool(ignored FAIL ARGS settings set bgmvolume loud)
run_tool(ignored FAIL ARGS settings set nosuchkey 1)

# Solve: the centre of the 27-inch frame, a shot with its own model, a profile switch and a bad
# line (reported, the rest still solved).
file(WRITE "${WORK}/shots.txt" "0 0 0 0 20\n# a comment\n\n0 100 200 300 20 2 0\nprofile warning_20\n0 100 200 300 20\n1 2 3\n")
run_tool(text FAIL ARGS solve --profile warning_27 --model 4 --subtype 0 INPUT "${WORK}/shots.txt")
string(REGEX MATCHALL "[^\n]+" lines "${text}")
list(LENGTH lines count)
expect_equal("${count}" "3" "solve line count")
list(GET lines 0 first)
expect_equal("${first}" "540.000000000 960.000000000 540 -960" "solve centre")
list(GET lines 1 second)
list(GET lines 2 third)
if(NOT third MATCHES "^[0-9]+\\.[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9] [0-9]+\\.[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9] [0-9]+ -[0-9]+$" OR third STREQUAL second)
  message(FATAL_ERROR "solve after the profile switch: ${second} / ${third}")
endif()
# A plain profile file works as well as a name.
file(WRITE "${WORK}/one.txt" "0 0 0 0 20\n")
run_tool(text ARGS solve --profile "${SOURCE_DIR}/resources/Config/warning_27.json" --model 4 INPUT "${WORK}/one.txt")
expect_equal("${text}" "540.000000000 960.000000000 540 -960\n" "solve with a profile file")
run_tool(ignored FAIL ARGS solve --profile no_such_profile INPUT "${WORK}/one.txt")

# Accuracy: nothing kept yet, then a kept check (stored as the launcher stores it) in its columns.
run_tool(text ARGS accuracy)
expect_equal("${text}" "no accuracy check kept\n" "accuracy with none kept")
file(WRITE "${WORK}/accuracy.json" "{\"results\":[{\"time\":\"2026-12-24T09:30:00Z\",\"errors\":[1.3,2,3,3,6],\"mean\":3.06,\"max\":6,\"tolerance\":10,\"pass\":true}]}")
run_tool(ignored ARGS encrypt "${WORK}/shared/Android/data/com.kestrion.vlx/Output/accuracy.bin" --json --input "${WORK}/accuracy.json")
run_tool(text ARGS accuracy)
string(REGEX MATCHALL "[^\n]+" lines "${text}")
list(GET lines 1 row)
expect_equal("${row}" "2026-12-24T09:30:00Z     1.3    2.0    3.0    3.0    6.0     3.1    6.0   10.0  PASS" "accuracy row")

# The operator lock: the PIN and a card from standard input go into the settings file only hashed.
file(WRITE "${WORK}/pin.txt" "471100\n")
run_tool(text ARGS operator set-pin INPUT "${WORK}/pin.txt")
file(WRITE "${WORK}/card.txt" "!04A3B2C1D5\n")
run_tool(text ARGS operator add-card INPUT "${WORK}/card.txt")
file(READ "${WORK}/settings.toml" settings)
# The hashes' hex digits may spell a secret by chance; nothing else may.
string(REGEX REPLACE "pbkdf2-sha256\\$[0-9]+\\$[0-9A-F]+\\$[0-9A-F]+" "" plain "${settings}")
if(NOT settings MATCHES "pin_hash = \"pbkdf2-sha256\\$[0-9]+\\$[0-9A-F]+\\$[0-9A-F]+\""
   OR NOT settings MATCHES "card_hashes = \\[\n  \"pbkdf2-sha256\\$" OR plain MATCHES "471100|04A3B2C1D5")
  message(FATAL_ERROR "operator settings: ${settings}")
endif()
file(WRITE "${WORK}/pin.txt" "12\n")
run_tool(ignored FAIL ARGS operator set-pin INPUT "${WORK}/pin.txt")

# Usage: no document is an empty table; a run stored a minute ago is in the 30-day figures.
run_tool(text ARGS usage --csv)
expect_equal("${text}" "window,content,runs,total_seconds,median_seconds\nTODAY,ALL CONTENTS,0,0,\n7 DAYS,ALL CONTENTS,0,0,\n30 DAYS,ALL CONTENTS,0,0,\n" "usage without a document")
string(TIMESTAMP now "%s" UTC)
math(EXPR start "${now} - 60")
file(WRITE "${WORK}/usage.txt" "{\"runs\":[{\"content\":\"E2E GAME\",\"start\":${start},\"ms\":61500}]}")
run_tool(ignored ARGS encrypt "${WORK}/shared/Android/data/com.kestrion.vlx/Output/usage.bin" --json --input "${WORK}/usage.txt")
run_tool(text ARGS usage --csv)
if(NOT text MATCHES "\n30 DAYS,E2E GAME,1,62,62\n")
  message(FATAL_ERROR "usage --csv: ${text}")
endif()
run_tool(text ARGS usage)
if(NOT text MATCHES "\nE2E GAME  +1  +0:01:02  +0:01:02\n")
  message(FATAL_ERROR "usage: ${text}")
endif()

# Health: no document is no days, every sensor OK with no date.
run_tool(text ARGS health --csv)
expect_equal("${text}" "day,sensor,state,shots,missing,missing_percent,mean_residual,p95_residual,errors,temp_min,temp_max\n" "health without a document")
run_tool(text ARGS health)
if(NOT text MATCHES "^SENSOR HEALTH ON [0-9-]+ .*\n4 +OK +- +0 ")
  message(FATAL_ERROR "health: ${text}")
endif()

# Command lines the tool cannot take: exit 2 and a line naming the bad word and its command.
function(expect_refused code text)
  execute_process(COMMAND "${TOOL}" ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${err}" "${text}" at)
  if(NOT rc EQUAL ${code} OR at EQUAL -1)
    message(FATAL_ERROR "vlx-tool ${ARGN}: exit ${rc}, expected ${code} and \"${text}\" in:\n${err}")
  endif()
endfunction()
expect_refused(2 "vlx-tool: unknown command \"frobnicate\"; the commands are decrypt, encrypt, settings," frobnicate)
expect_refused(2 "vlx-tool: a command is required: decrypt, encrypt,")
expect_refused(2 "vlx-tool settings: unknown command \"frob\"; the commands are show, set" settings frob)
expect_refused(2 "vlx-tool operator: a command is required: set-pin, add-card, clear" operator)
expect_refused(2 "vlx-tool decrypt: file is required" decrypt)
expect_refused(2 "vlx-tool log: The following argument was not expected: extra" log extra)
expect_refused(2 "vlx-tool solve: --subtype: Value 5 not in range 0 to 1" solve --subtype 5)
# Provisioning with the system places on a machine where the package made none of them.
if(NOT EXISTS /etc/vlx-launcher AND NOT EXISTS /var/lib/vlx-launcher)
  expect_refused(1 "the launcher's package is not installed here: /etc/vlx-launcher, /var/lib/vlx-launcher/resources missing" provision)
  if(EXISTS /etc/vlx-launcher OR EXISTS /var/lib/vlx-launcher)
    message(FATAL_ERROR "vlx-tool provision made system folders on a machine without the package")
  endif()
endif()

# Provisioning asks for the operator PIN; with standard input from a file there is nobody to ask,
# so it stops before it makes anything, unless --no-operator-pin is given.
set(provision_args provision --key-file "${WORK}/provision/storage.key" --documents "${WORK}/provision/documents"
    --maker-key-file "${WORK}/provision/maker.pem")
run_tool(ignored ARGS operator clear)
run_tool(ignored FAIL ARGS ${provision_args} INPUT "${WORK}/settings.toml")
if(EXISTS "${WORK}/provision/storage.key")
  message(FATAL_ERROR "a refused provisioning made a key")
endif()
run_tool(text ARGS ${provision_args} --no-operator-pin INPUT "${WORK}/settings.toml")
if(NOT EXISTS "${WORK}/provision/storage.key" OR NOT text MATCHES "no operator PIN is set")
  message(FATAL_ERROR "provision --no-operator-pin: ${text}")
endif()
# A PIN set earlier is kept, also with nobody at a terminal (an upgrade provisions again).
file(WRITE "${WORK}/pin.txt" "471100\n")
run_tool(ignored ARGS operator set-pin INPUT "${WORK}/pin.txt")
run_tool(text ARGS ${provision_args} INPUT "${WORK}/settings.toml")
if(NOT text MATCHES "operator PIN kept")
  message(FATAL_ERROR "provision with a PIN set: ${text}")
endif()
