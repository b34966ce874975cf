// Demonia4, past period: the black fortress's yard. Rariza and the hero beat its soldier and archer; on to
// the demon pens.

var started = false;

function init() {
	if( hasFlag("won") ) {
		soldier.remove();
		archer.remove();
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
	setFlag("Demonia4");
	// The land's renown: the rank of Fame the army holds once this battle is won.
	setFame(2701);
	goto("Demonia5", "start");
}
