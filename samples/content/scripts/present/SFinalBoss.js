// SFinalBoss, present period: the final boss in flight. Its death ends the adventure: the sword is
// found again and the hero wakes in the first village, where the ending plays.

function init() {
	boss.onDie = function() {
		setFlag("finalBossDown");
		setFlag("FirstVillage.foundSword");
		global.ending = true;
		goto("FirstVillage", "ending", "present");
	};
}
