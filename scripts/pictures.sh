#!/usr/bin/env bash
# Regenerates the README's pictures from the play-tests that take them: the title's main menu, the
# first village with the HUD, and the 3D Foreland of the futur period. Builds the play-tests in
# build/ (as scripts/build.sh configures it, unless it is configured already) and writes
# docs/pictures/{title,village,foreland}.png.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
ninja -C build qv_tests_play
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd build && QV_PICTURES="$out" SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ./bin/qv_tests_play \
    --gtest_filter='PlayTestTitle.OpensOnTheMainMenuWhichACloudSyncRebuilds:PlayTestAdventure.WalkFromTheVillageToTheForest:PlayTestLevel3d.ASaveInTheFuturPeriodEntersThe3DForeland')
mkdir -p docs/pictures
cp "$out/PlayTestTitle.OpensOnTheMainMenuWhichACloudSyncRebuilds.png" docs/pictures/title.png
cp "$out/PlayTestAdventure.WalkFromTheVillageToTheForest-village.png" docs/pictures/village.png
cp "$out/PlayTestLevel3d.ASaveInTheFuturPeriodEntersThe3DForeland.png" docs/pictures/foreland.png
echo "docs/pictures: title.png village.png foreland.png"
