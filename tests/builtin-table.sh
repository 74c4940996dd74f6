#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: builtin-table.sh TAILAT_TEST LOADABLE [OPTION...]
# The table and the oracle of TAILAT_TEST, given the OPTIONs, run through
# the bash builtin in LOADABLE, loaded by its absolute path as users load
# it: by ctest with the builtin built here, by autopkgtest with the one
# installed.
set -eu
test=$1 loadable=$2
shift 2
case $loadable in /*) ;; *) loadable=$PWD/$loadable ;; esac
# Each trial of the oracle starts a bash: fewer of them than for the command.
TAILAT_ORACLE_TRIALS=300
export TAILAT_ORACLE_TRIALS
# shellcheck disable=SC2016 # "$@" is for bash to expand
exec "$test" "$@" --builtin -- bash -c "enable -f '$loadable' tailat || exit 99; "'tailat "$@"' tailat
