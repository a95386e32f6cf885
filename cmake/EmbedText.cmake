# Turns a text file into a C++ raw string literal to #include (cmake -P, with INPUT and OUTPUT).
file(READ "${INPUT}" content)
file(WRITE "${OUTPUT}.tmp" "R\"vlxembed(${content})vlxembed\"\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
