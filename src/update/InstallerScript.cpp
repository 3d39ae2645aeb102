#include "update/InstallerScript.h"

namespace varnok::UpdateInstaller {

// The copy goes beside the folder first, so a failed copy changes nothing; then two renames, the
// old folder put back when the second fails. mv -n -T never moves into a folder that appeared since.
const std::string& installerScript() {
    static const std::string script = R"SH(set -u
pid=$1 new=$2 dest=$3 trashed=$4 info=$5 infotext=$6 work=$7 relaunch=$8
count=0
while kill -0 "$pid" 2>/dev/null; do
  sleep 0.2
  count=$((count + 1))
  if [ "$count" -gt 3000 ]; then exit 1; fi
done
rm -rf -- "$dest.new"
if ! cp -a -- "$new" "$dest.new"; then
  rm -rf -- "$dest.new"
  exit 1
fi
mkdir -p -- "$(dirname -- "$trashed")" "$(dirname -- "$info")"
if ! mv -n -T -- "$dest" "$trashed" || [ -e "$dest" ]; then
  rm -rf -- "$dest.new"
  exit 1
fi
if ! mv -n -T -- "$dest.new" "$dest" || [ -e "$dest.new" ]; then
  mv -n -T -- "$trashed" "$dest"
  rm -rf -- "$dest.new"
  exit 1
fi
printf '%s\n' "$infotext" > "$info"
rm -rf -- "$work"
if [ "$relaunch" = 1 ]; then
  "$dest/bin/varnok" </dev/null >/dev/null 2>&1 &
fi
exit 0
)SH";
    return script;
}

// mv -n -T never moves into a folder that appeared at dest since the check; a src still there
// afterwards is a rename that did not happen.
const std::string& renameScript() {
    static const std::string script = R"SH(set -u
pid=$1 src=$2 dest=$3 relaunch=$4
count=0
while kill -0 "$pid" 2>/dev/null; do
  sleep 0.2
  count=$((count + 1))
  if [ "$count" -gt 300 ]; then exit 1; fi
done
if mv -n -T -- "$src" "$dest" && [ ! -e "$src" ]; then
  started="$dest"
else
  started="$src"
fi
if [ "$relaunch" = 1 ]; then
  "$started/bin/varnok" </dev/null >/dev/null 2>&1 &
fi
exit 0
)SH";
    return script;
}

std::vector<std::string> arguments(const Replacement& r) {
    return {std::to_string(r.pid), r.newFolder, r.dest, r.trashedFolder, r.trashInfoFile,
            r.trashInfoText, r.workFolder, r.relaunch ? "1" : "0"};
}

} // namespace varnok::UpdateInstaller
