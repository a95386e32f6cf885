# Turns the development settings into a C++ raw string literal to #include (cmake -P, with INPUT
# and OUTPUT), leaving their AES key and IV out: no program carries a key in its bytes. With
# KEY_FILE the key and IV go to that file (0600, as vlx-tool provision writes a device's key) and
# the embedded settings name it, so a development build started without --settings still reads
# the stored files; without KEY_FILE the embedded settings have no key at all (the device package).
file(READ "${INPUT}" content)
string(REGEX MATCH "\naes_key_hex = \"([0-9a-fA-F]+)\"[^\n]*" key_line "${content}")
set(key "${CMAKE_MATCH_1}")
string(REGEX MATCH "\naes_iv_hex = \"([0-9a-fA-F]+)\"[^\n]*" iv_line "${content}")
set(iv "${CMAKE_MATCH_1}")
if(NOT key OR NOT iv)
  message(FATAL_ERROR "${INPUT} holds no aes_key_hex and aes_iv_hex lines")
endif()
string(REPLACE "${iv_line}" "" content "${content}")
if(KEY_FILE)
  file(WRITE "${KEY_FILE}.tmp" "${key}\n${iv}\n")
  file(CHMOD "${KEY_FILE}.tmp" PERMISSIONS OWNER_READ OWNER_WRITE)
  file(RENAME "${KEY_FILE}.tmp" "${KEY_FILE}")
  string(REPLACE "${key_line}" "\naes_key_file = \"${KEY_FILE}\"   # the development key, outside the programs"
         content "${content}")
else()
  string(REPLACE "${key_line}" "" content "${content}")
endif()
file(WRITE "${OUTPUT}.tmp" "R\"vlxembed(${content})vlxembed\"\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
