# SPDX-License-Identifier: MIT
"""Throwaway signing keys, made for one test and gone after it: an OpenPGP key in a keyring of its
own (as a maintainer's release key signs SHA256SUMS and the apt repository) and a self-signed
Authenticode certificate (as a publisher's signs the Windows program and installer). No real key
is ever used by a test or kept in the work tree."""

import os
import subprocess
import tempfile
from pathlib import Path


class OpenPgpKey:
    """A signing key in a keyring of its own; `env` is what a signer or verifier runs with."""

    def __init__(self):
        # gpg-agent's socket lives in the keyring's folder, whose path must stay short.
        self._home = tempfile.TemporaryDirectory(prefix="skarvel-gpg-", dir="/tmp")
        self.env = dict(os.environ, GNUPGHOME=self._home.name)
        self.gpg("--quick-generate-key", "Skarvel test release key <test@skarvel.invalid>",
                 "ed25519", "sign", "never")
        listing = self.gpg("--list-keys", "--with-colons")
        self.fingerprint = next(line.split(":")[9] for line in listing.splitlines()
                                if line.startswith("fpr:"))
        self.env["SKARVEL_SIGNING_KEY"] = self.fingerprint

    def gpg(self, *arguments):
        return subprocess.run(["gpg", "--batch", "--quiet", "--passphrase", "", *arguments],
                              env=self.env, check=True, capture_output=True, text=True).stdout

    def public_keyring(self, path):
        """The public key alone, as apt's signed-by and gpgv take it."""
        Path(path).write_bytes(subprocess.run(
            ["gpg", "--batch", "--export", self.fingerprint], env=self.env, check=True,
            capture_output=True).stdout)
        return Path(path)

    def close(self):
        subprocess.run(["gpgconf", "--kill", "all"], env=self.env, check=False)
        self._home.cleanup()


class AuthenticodeCertificate:
    """A self-signed code-signing certificate and its key, PEM files in a folder of their own;
    `env` gives them to the Windows packaging."""

    def __init__(self):
        self._folder = tempfile.TemporaryDirectory(prefix="skarvel-authenticode-")
        folder = Path(self._folder.name)
        self.cert, self.key = folder / "cert.pem", folder / "key.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:3072", "-nodes", "-days",
                        "36500", "-subj", "/CN=Skarvel test publisher",
                        "-addext", "extendedKeyUsage=codeSigning", "-keyout", str(self.key),
                        "-out", str(self.cert)], check=True, capture_output=True)
        self.env = {"SKARVEL_AUTHENTICODE_CERT": str(self.cert),
                    "SKARVEL_AUTHENTICODE_KEY": str(self.key)}

    def close(self):
        self._folder.cleanup()
