# Writes OUT, the style sheet IN without its comments and indentation, for the page to load
# fewer bytes. Run at build time with cmake -P.
file(READ ${IN} css)
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" css "${css}")
string(REGEX REPLACE "\n[ \t\n]*" "\n" css "${css}")
string(STRIP "${css}" css)
file(WRITE ${OUT}.new "${css}\n")
file(RENAME ${OUT}.new ${OUT})
