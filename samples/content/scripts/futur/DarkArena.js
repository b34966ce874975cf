// DarkArena, futur period: the dark doubles' arena. The doubles and the rotator play the duel on
// their own; the hidden container stands for the doubles on the boss bar.

function init() {
}
