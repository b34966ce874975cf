// The brawler's rematch: the captain and his big mate come back, harder ("reboss"). Their fall ends
// the rematch: the allies part from the hero, who goes alone to the final hall.

var started = false;

function on_start() {
	if( started )
		return;
	started = true;
	setFlag("reboss");
	async(fight());
}

function fight() {
	var pirates = [new BPirateBoss(22, 10), new BPirateBig(25, 12)];
	var n = 2;
	while( n > 0 ) {
		wait(0.25);
		n = 0;
		for( m in pirates )
			if( !m.isRemoved() )
				n++;
	}
	setFlag("bossBeaten");
	wait(1);
	// The allies leave the team here: the last fight is the hero's own.
	for( a in ["Deza", "Vadid", "Rariza", "Fairy"] )
		state().removeTeam(a);
	increasePowerLevel(hero);
	setFlag("ZFinalBoss.testing");
	goto("ZFinalBoss", null, "futur");
}
