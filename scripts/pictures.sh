#!/usr/bin/env bash
# Regenerates the picture gallery from the play-tests that take the pictures: the README's (the
# title's main menu, a level with the HUD and a speech, the pause menu's hero page, the 3D Foreland
# of the futur period) and one of each other screen (the first village, the items page, the
# level-up panel, the merchant's list, the touch-pad page, the intro's and the ending's scenes),
# one of each game style for the README's "Game styles" (docs/pictures/styles/) and the caves and
# halls with their bosses (docs/pictures/levels/).
# Builds the play-tests in build/ (as scripts/build.sh configures it, unless it is configured
# already) and writes them into docs/pictures/.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
ninja -C build qv_tests_play qv_res_pak
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
tests=(
    PlayTestTitle.OpensOnTheMainMenuWhichACloudSyncRebuilds
    PlayTestAdventure.TheVillageWithItsHud
    PlayTestLevel3d.ASaveInTheFuturPeriodEntersThe3DForeland
    PlayTestWindows.MachinistSpeaksAndTheConfirmKeyClosesTheBox
    PlayTestMenus.RedPotionFromTheItemsPage
    PlayTestMenus.LevelUpPanelRises
    PlayTestMenus.TheMerchantsListAsTheReadmeShowsIt
    PlayTestTitlePages.TouchPadPageScrollsAndFlipsTheDpadSwitch
    PlayTestSlideshow.ScenesShowTheirPictures
    PlayTestSlideshow.TheEndingsScenesEachShowTheirCaptionAndNoPortraitBehindAnother
    PlayTestWindvalley.TheClimbWithItsScenery
    PlayTestHero3dAnims.TheClimbIn3DAsTheReadmeShowsIt
    PlayTestClimb3dLooks.TheClimbShowsItsBackdropVadidLandsBesideTheHeroAndNoRockFloats
    PlayTestWorldMap.ThePresentMapAsTheReadmeShowsIt
    PlayTestWorldMap.TheFutureMapAsTheReadmeShowsIt
    PlayTestShooter.KeysFlyTheWavesTheBossAndLeave
    PlayTestVersus.MatchPictures
    PlayTestTactics.TheCampsBattleIsPlayedAndWon
    PlayTestLabo.TheBattleIsWonAndTallied
    PlayTestBrawler.KeysClearTheFirstScreenAndLearnTheSpinningKick
    PlayTestDDR.TheStageInPlayInAPicture
    PlayTestCardGame.TheDuelInPictures
    PlayTestVikingQuest.BossBoardHasSnow
    PlayTestOldGame.GalleryOfTheGamesAndThePuzzles
    PlayTestLevelLooks.TheCavesAndHallsAsTheGalleryShowsThem
)
filter=$(IFS=:; echo "${tests[*]}")
(cd build && QV_PICTURES="$out" QV_PLAY_DRAW=1 SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ./bin/qv_tests_play --gtest_filter="$filter")
mkdir -p docs/pictures/styles docs/pictures/levels
pick() { cp "$out/$1.png" "docs/pictures/$2.png"; echo "docs/pictures/$2.png"; }
pick PlayTestTitle.OpensOnTheMainMenuWhichACloudSyncRebuilds title
pick PlayTestAdventure.TheVillageWithItsHud-village village
pick PlayTestLevel3d.ASaveInTheFuturPeriodEntersThe3DForeland foreland
pick PlayTestWindows.MachinistSpeaksAndTheConfirmKeyClosesTheBox speech
pick PlayTestMenus.RedPotionFromTheItemsPage-hero pause
pick PlayTestMenus.RedPotionFromTheItemsPage-items items
pick PlayTestMenus.LevelUpPanelRises-panel levelup
pick PlayTestMenus.TheMerchantsListAsTheReadmeShowsIt-list merchant
pick PlayTestTitlePages.TouchPadPageScrollsAndFlipsTheDpadSwitch-page touchpad
pick PlayTestSlideshow.ScenesShowTheirPictures-forest intro-forest
pick PlayTestSlideshow.ScenesShowTheirPictures-armies intro-armies
pick PlayTestSlideshow.TheEndingsScenesEachShowTheirCaptionAndNoPortraitBehindAnother-second ending
pick PlayTestWindvalley.TheClimbWithItsScenery-ledge styles/platform
pick PlayTestHero3dAnims.TheClimbIn3DAsTheReadmeShowsIt-climb styles/platform3d
pick PlayTestClimb3dLooks.TheClimbShowsItsBackdropVadidLandsBesideTheHeroAndNoRockFloats-vadid levels/climb3d
pick PlayTestWorldMap.ThePresentMapAsTheReadmeShowsIt-present styles/worldmap2d
pick PlayTestWorldMap.TheFutureMapAsTheReadmeShowsIt-futur styles/worldmap
pick PlayTestShooter.KeysFlyTheWavesTheBossAndLeave-flight styles/shooter
pick PlayTestVersus.MatchPictures-fireball960 styles/versus
pick PlayTestTactics.TheCampsBattleIsPlayedAndWon-moving styles/tactics
pick PlayTestLabo.TheBattleIsWonAndTallied-bolts styles/laboratory
pick PlayTestBrawler.KeysClearTheFirstScreenAndLearnTheSpinningKick-fight styles/brawler
pick PlayTestDDR.TheStageInPlayInAPicture-stage styles/rhythm
pick PlayTestCardGame.TheDuelInPictures-battle styles/cards
pick PlayTestVikingQuest.BossBoardHasSnow-boss styles/gemquest
pick PlayTestOldGame.GalleryOfTheGamesAndThePuzzles-pacman styles/minigame
pick PlayTestOldGame.GalleryOfTheGamesAndThePuzzles-engineer styles/puzzle
pick PlayTestOldGame.GalleryOfTheGamesAndThePuzzles-cards styles/chance
pick PlayTestLevelLooks.TheCavesAndHallsAsTheGalleryShowsThem-Mine levels/mine
pick PlayTestLevelLooks.TheCavesAndHallsAsTheGalleryShowsThem-SporeHollow levels/sporeHollow
pick PlayTestLevelLooks.TheCavesAndHallsAsTheGalleryShowsThem-Workings levels/workings
pick PlayTestLevelLooks.TheCavesAndHallsAsTheGalleryShowsThem-LaboEntrance levels/laboEntrance
pick PlayTestLevelLooks.TheCavesAndHallsAsTheGalleryShowsThem-Sewers levels/sewers
pick PlayTestLevelLooks.TheCavesAndHallsAsTheGalleryShowsThem-GhostForestCave levels/cave
