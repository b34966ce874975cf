// SFinalBoss, present period: the final boss in flight. Its death ends the adventure: the hero
// wakes in the first village.

function init() {
	boss.onDie = function() {
		setFlag("finalBossDown");
		goto("FirstVillage", "ending", "present");
	};
}
