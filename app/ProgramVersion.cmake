# The program's version data, in one place for both systems' forms of it: the version
# section of the Linux executables (ProgramVersion.cpp.in) and the VERSIONINFO resource of
# the Windows ones (ProgramVersion.rc.in, compiled by windres).
set(version_language 0C09) # Australian English
set(version_codepage 04E4) # Western European
set(version_strings
    CompanyName "Tarnwell"
    FileDescription "Dormavik"
    FileVersion "${PROJECT_VERSION}"
    InternalName "Dormavik"
    LegalCopyright ""
    LegalTrademarks ""
    OriginalFilename ""
    ProductName ""
    ProductVersion "${PROJECT_VERSION}"
    Comments "")

# The same strings as C++ initialisers and as resource statements.
set(DORMAVIK_VERSION_TABLE "${version_language}${version_codepage}")
set(DORMAVIK_VERSION_LANGUAGE "0x${version_language}")
set(DORMAVIK_VERSION_CODEPAGE "0x${version_codepage}")
set(DORMAVIK_VERSION_CPP_STRINGS "")
set(DORMAVIK_VERSION_RC_STRINGS "")
list(LENGTH version_strings count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET version_strings ${i} key)
    list(GET version_strings ${j} value)
    string(APPEND DORMAVIK_VERSION_CPP_STRINGS "    {u\"${key}\", u\"${value}\"},\n")
    string(APPEND DORMAVIK_VERSION_RC_STRINGS "            VALUE \"${key}\", \"${value}\"\n")
endforeach()
# The four parts of the dotted version, a missing part 0.
string(REPLACE "." ";" version_parts "${PROJECT_VERSION}.0.0.0")
list(SUBLIST version_parts 0 4 version_parts)
list(JOIN version_parts "," DORMAVIK_VERSION_COMMAS)
