// Demonia1, past period: the ash plains. Rariza and the hero beat the archer and the soldier on watch; the
// plains' renown raises the army's Fame, and the way leads on to the bone pass.

var started = false;

function init() {
	if( hasFlag("won") ) {
		archer.remove();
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
	setFlag("Demonia1");
	// The land's renown: the rank of Fame the army holds once this battle is won.
	setFame(677);
	goto("Demonia11", "start");
}
