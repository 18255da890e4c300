# Writes the bytes of INPUT to OUTPUT as the comma-separated body of a C array.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "(..)" "0x\\1," body "${hex}")
file(WRITE ${OUTPUT} "${body}\n")
