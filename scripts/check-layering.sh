#!/bin/sh
# Fails when code outside src/system includes SDL or an operating-system header.
root=${1:-.}
bad=$(grep -rnE '#\s*include\s*[<"](SDL|unistd\.h|sys/|windows\.h|dirent\.h|fcntl\.h|pthread\.h|dlfcn\.h)' \
  "$root/src" "$root/tools" 2>/dev/null | grep -v "^$root/src/system/")
if [ -n "$bad" ]; then
  echo "SDL or system headers outside src/system:"
  echo "$bad"
  exit 1
fi
echo "layering ok"
