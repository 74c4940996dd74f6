#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: zsh-table.sh TAILAT_TEST MODULE [OPTION...]
# The table and the oracle of TAILAT_TEST, given the OPTIONs, run through
# the zsh module in MODULE, the path of tailat.so, loaded by zmodload from
# its directory put first in module_path: by ctest with the module built
# here, by autopkgtest with the one installed. zsh runs with no startup
# file, as a script does.
set -eu
test=$1 module=$2
shift 2
case $module in /*) ;; *) module=$PWD/$module ;; esac
command -v zsh >/dev/null || { echo "zsh-table: skipped: zsh is not installed"; exit 77; }
# Each trial of the oracle starts a zsh: fewer of them than for the command.
TAILAT_ORACLE_TRIALS=300
export TAILAT_ORACLE_TRIALS
# shellcheck disable=SC2016 # "$@" is for zsh to expand
exec "$test" "$@" --zsh -- zsh -f -c "module_path=('${module%/*}' \$module_path); zmodload tailat || exit 99; "'tailat "$@"' tailat
