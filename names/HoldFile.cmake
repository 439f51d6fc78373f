# cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DNAME=Symbol -P HoldFile.cmake:
# FILE's bytes as `const char Symbol[]` and `Symbol` + `Size`, so that the
# program holds the file as it was built.
file(READ ${INPUT} bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
file(WRITE ${OUTPUT}.new
    "#include <cstddef>\n"
    "extern const char ${NAME}[];\n"
    "extern const std::size_t ${NAME}Size;\n"
    "const char ${NAME}[] = {${bytes} 0};\n"
    "const std::size_t ${NAME}Size = ${size};\n")
file(RENAME ${OUTPUT}.new ${OUTPUT})
