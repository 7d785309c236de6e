#!/usr/bin/env bash
# Installs what is missing, builds, and starts Sorvane with the given arguments.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"
exec "$SORVANE_BUILD/sorvane" "$@"
