// ZFinalBoss, futur period: the final fight. The boss spreads his crystals, rises, and the fight
// begins as soon as the hero steps into the hall.

var started = false;

function on_enter() {
	if( started )
		return;
	started = true;
	boss.special("initCrystals");
	boss.special("levitate");
	boss.lock = false;
}
