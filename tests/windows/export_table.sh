#!/usr/bin/env bash
# Checks the export table of a Windows build of the library: it exports the
# public interface (the engine class, the string class and its operators, and
# every plain call the public headers mark for export, the C interface's
# among them) and nothing else; no internal class, no OpenSSL symbol.
#
#   export_table.sh DLL OBJDUMP
set -euo pipefail
dll="$1"
objdump="$2"
names="$("$objdump" -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk 'NR > 1 && NF {print $NF}')"
[ -n "$names" ] || { echo "no export table in $dll" >&2; exit 1; }

# The plain calls the public headers mark for export.
headers="$(dirname "$0")/../../include/kestrix"
calls="$(grep -ohE '(KESTRIX_API|KX_C_API)[^;{]*' "$headers"/*.h | grep -oE '\b(Kx|kx_)[A-Za-z0-9_]*\s*\(' |
  tr -d ' (' | sort -u | paste -sd'|')"
[ -n "$calls" ] || { echo "no exported calls found in $headers" >&2; exit 1; }

# What a public name may demangle to.
allowed="^(CKestrix::|CString::|(vtable|typeinfo|typeinfo name) for (CKestrix|CString)\$|operator(==|<|\\+)\\(.*CString.*\\)\$|($calls)\$)"
demangled="$(printf '%s\n' "$names" | c++filt)"
status=0
unexpected="$(grep -Ev "$allowed" <<<"$demangled" || true)"
if [ -n "$unexpected" ]; then
  echo "exported but not public:" >&2
  printf '  %s\n' "$unexpected" | head -n 40 >&2
  status=1
fi
for required in KxCipherSetTrustPem KxCipherSetTrustFile KxCipherSetServerName kx_engine_create kx_engine_call \
  'CKestrix::Login(' 'CKestrix::DoAction(' \
  'CString::CString(char const*)' 'operator==(CString const&, char const*)'; do
  if ! grep -qF -- "$required" <<<"$demangled"; then
    echo "not exported: $required" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "$(printf '%s\n' "$names" | wc -l) exports, all public"
exit $status
