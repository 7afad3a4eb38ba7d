# Shared by the scripts: where builds go and how to configure them.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${ZARVI_BUILD_DIR:-$ROOT/build}"
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac
JOBS="${ZARVI_JOBS:-$(nproc)}"
# ccache serves every clone of the project on this machine (CI builds a fresh clone elsewhere):
# paths under the clone are hashed relative to it, and the working folder is left out.
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1

# configure DIR [cmake args...]: Ninja, ccache when present.
configure() {
  local dir="$1"; shift
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S "$ROOT" -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
}

