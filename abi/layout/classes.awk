# Keeps the class and vtable blocks of the library's own types from a
# -fdump-lang-class dump (blocks end at a blank line), without the compiler's
# addresses, so the dumps of two builds compare as text.
/^(Class|Vtable for) / {
    name = $0
    sub(/^(Class|Vtable for) /, "", name)
    keep = (name ~ /^(C[A-Z_]|USER_QX_DATA::|SocketInfo|__POSITION)/)
}
/^$/ { if (keep) print ""; keep = 0; next }
keep { gsub(/ \(0x[0-9a-fx]+\)/, ""); print }
