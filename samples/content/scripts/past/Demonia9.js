// Demonia9, past period: the throne stairs. Rariza and the hero beat the great priest (his last words end
// his soldier) and go up to the demon throne.

var started = false;

function init() {
	if( hasFlag("won") ) {
		priest.remove();
		soldier.remove();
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
	setFlag("Demonia9");
	goto("DemoniaEnd", "start");
}
