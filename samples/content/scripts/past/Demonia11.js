// Demonia11, past period: the bone pass. Vadid and the hero beat its lieutenant and his soldier, then go
// down to the lava fields.

var started = false;

function init() {
	if( hasFlag("won") ) {
		soldier.remove();
		lieutenant.remove();
	}
}

// The hero at the middle: the battle starts with Vadid beside the hero.
function on_battle() {
	if( started || hasFlag("won") )
		return;
	started = true;
	new Vadid(hero.x - 1, hero.y);
	startTactics(8, 6);
	setFlag("won");
	setFlag("Demonia11");
	// The land's renown: the rank of Fame the army holds once this battle is won.
	setFame(677);
	goto("Demonia2", "start");
}
