#!/bin/bash
# Signs PE files (DLLs, programs) and Windows Installer packages in place with Authenticode
# (osslsigncode, SHA-256), with the signing time of the build's date, so that one key and one
# commit give the same signed bytes.
#   bash tools/sign.sh FILE...
# The certificate: ZAV_SIGN_PFX (a PKCS#12 file) with its password in the file ZAV_SIGN_PASS_FILE.
# Without them, a throwaway test authority and a code-signing certificate that it issued, made once
# with openssl in $ZAV_SIGN_DIR (default: build/signing): test-ca.pem there is the authority that
# `osslsigncode verify -CAfile` checks the files against. The password goes through files only:
# never on a command line that ps shows, never printed.
# The signing time: SOURCE_DATE_EPOCH, else the time of the commit.
# A file signed already is signed afresh (its old signature removed first).
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -eq 0 ]; then
  echo "usage: tools/sign.sh FILE..." >&2
  exit 2
fi

if [ -n "${ZAV_SIGN_PFX:-}" ]; then
  if [ -z "${ZAV_SIGN_PASS_FILE:-}" ] || [ ! -r "$ZAV_SIGN_PASS_FILE" ]; then
    echo "sign.sh: ZAV_SIGN_PFX needs ZAV_SIGN_PASS_FILE, a readable file with its password" >&2
    exit 2
  fi
  pfx=$ZAV_SIGN_PFX
  pass_file=$ZAV_SIGN_PASS_FILE
else
  dir=${ZAV_SIGN_DIR:-$checkout/${ZAV_BUILD_DIR:-build}/signing}
  pfx=$dir/test-signing.pfx
  pass_file=$dir/test-signing.pass
  if [ ! -f "$pfx" ]; then
    mkdir -p "$dir"
    (
      cd "$dir"
      umask 077
      # Valid from well before any commit it signs, since the signing time is the commit's.
      cat > test-ca.cnf <<'EOF'
[ca]
default_ca = test_ca
[test_ca]
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = any
unique_subject = no
[any]
commonName = supplied
organizationName = optional
[authority]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[code_signing]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
EOF
      : > index.txt
      echo 01 > serial
      openssl rand -hex 24 > test-signing.pass
      openssl genrsa -out test-ca.key 2048 2>/dev/null
      openssl req -new -key test-ca.key -out test-ca.csr \
        -subj "/O=Varnholt Corporation/CN=Keldrun TEST Certificate Authority - test only, not trusted"
      openssl ca -batch -config test-ca.cnf -selfsign -keyfile test-ca.key -in test-ca.csr -out test-ca.pem \
        -extensions authority -startdate 19800101000000Z -enddate 20991231235959Z -notext 2>/dev/null
      openssl genrsa -out test-signing.key 2048 2>/dev/null
      openssl req -new -key test-signing.key -out test-signing.csr \
        -subj "/O=Varnholt Corporation/CN=Keldrun TEST code signing - test certificate, not trusted"
      openssl ca -batch -config test-ca.cnf -cert test-ca.pem -keyfile test-ca.key -in test-signing.csr \
        -out test-signing.pem -extensions code_signing -startdate 19800101000000Z -enddate 20991231235959Z \
        -notext 2>/dev/null
      openssl pkcs12 -export -inkey test-signing.key -in test-signing.pem -certfile test-ca.pem \
        -passout file:test-signing.pass -out test-signing.pfx.part
      mv test-signing.pfx.part test-signing.pfx
    )
    echo "sign.sh: made the test certificate authority $dir/test-ca.pem (test only, not trusted)" >&2
  fi
fi

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  signing_time=$SOURCE_DATE_EPOCH
else
  signing_time=$(git -C "$checkout" log -1 --format=%ct)
fi

for file in "$@"; do
  work=$(mktemp "$file.signing.XXXXXX")
  if osslsigncode extract-signature -in "$file" -out "$work.signature" >/dev/null 2>&1; then
    osslsigncode remove-signature -in "$file" -out "$work.unsigned" >/dev/null
    mv -f "$work.unsigned" "$file"
  fi
  rm -f "$work" "$work.signature"
  if ! osslsigncode sign -pkcs12 "$pfx" -readpass "$pass_file" -h sha256 -n "Keldrun About-box library" \
         -time "$signing_time" -in "$file" -out "$work" >"$work.log" 2>&1; then
    echo "sign.sh: cannot sign $file:" >&2
    cat "$work.log" >&2
    rm -f "$work" "$work.log"
    exit 1
  fi
  rm -f "$work.log"
  chmod --reference="$file" "$work"
  mv -f "$work" "$file"
done
