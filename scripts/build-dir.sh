# Sourced by configure.sh, build.sh and test.sh with their arguments: sets build_dir to the build
# tree they work on, build-sanitize with --sanitize, else build.
if [ "${1:-}" = "--sanitize" ]; then
  build_dir=build-sanitize
else
  build_dir=build
fi
