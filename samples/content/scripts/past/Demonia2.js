// Demonia2, past period: the lava fields. Rariza and the hero beat the soldier and the sorcerer between the
// streams; on to the scorched wood.

var started = false;

function init() {
	if( hasFlag("won") ) {
		soldier.remove();
		sorcerer.remove();
	}
}

// The hero at the middle: the battle starts with Rariza beside the hero.
function on_battle() {
	if( started || hasFlag("won") )
		return;
	started = true;
	new Rariza(hero.x - 1, hero.y);
	startTactics(8, 6);
	setFlag("won");
	setFlag("Demonia2");
	// The land's renown: the rank of Fame the army holds once this battle is won.
	setFame(1350);
	goto("Demonia3", "start");
}
