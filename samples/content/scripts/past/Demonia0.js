// Demonia0, past period: the gate of the demon land. Vadid and the hero beat its two guards; the gate's
// flag is set and the way leads on to the ash plains.

var started = false;

function init() {
	if( hasFlag("won") ) {
		guard1.remove();
		guard2.remove();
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
	setFlag("Demonia0");
	goto("Demonia1", "start");
}
