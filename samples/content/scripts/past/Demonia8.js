// Demonia8, past period: the demon walls. Vadid and the hero beat the lieutenant and the soldier on them; the
// fall of the walls leaves the ember bridge behind for good (the flag of Demonia6). On to the
// throne stairs.

var started = false;

function init() {
	if( hasFlag("won") ) {
		lieutenant.remove();
		soldier.remove();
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
	setFlag("Demonia6.Demonia6");
	setFlag("Demonia8");
	// The land's renown: the rank of Fame the army holds once this battle is won.
	setFame(7000);
	goto("Demonia9", "start");
}
