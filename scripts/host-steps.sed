# The host build's (CMake's) progress lines as the project's short step lines; other lines, and
# errors (on stderr, which this never sees), pass unchanged.
/^\[ *[0-9]+%\] (Built target|Scanning dependencies) /d
/^Consolidate compiler generated dependencies/d
# A source outside the tree (the SDK's, under /usr) is named by its path without the first slash.
s#^\[ *[0-9]+%\] Building C object (.*/)?CMakeFiles/[^/]+\.dir/(usr/.*)\.o$#  HOSTCC  /\2#
s#^\[ *[0-9]+%\] Building CXX object (.*/)?CMakeFiles/[^/]+\.dir/(.*)\.o$#  HOSTCXX \1\2#
s#^\[ *[0-9]+%\] Building C object (.*/)?CMakeFiles/[^/]+\.dir/(.*)\.o$#  HOSTCC  \1\2#
s#^\[ *[0-9]+%\] Linking C(XX)? static library (.*)$#  HOSTAR  \2#
s#^\[ *[0-9]+%\] Linking C(XX)? executable (.*)$#  HOSTLD  \2#
s#^\[ *[0-9]+%\] (Generating )?(.*)$#  GEN     \2#
