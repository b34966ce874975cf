// Demonia3, past period: the scorched wood. Vadid and the hero beat the archer and the lieutenant lying in
// wait; on to the black fortress.

var started = false;

function init() {
	if( hasFlag("won") ) {
		archer.remove();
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
	setFlag("Demonia3");
	// The land's renown: the rank of Fame the army holds once this battle is won.
	setFame(1990);
	goto("Demonia4", "start");
}
