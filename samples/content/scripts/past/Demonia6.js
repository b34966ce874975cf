// Demonia6, past period: the ember bridge. Vadid and the hero beat the soldier and the sorcerer who hold it;
// with the bridge held the pens behind it are safe (the flag of Demonia5), and the way leads on
// to the war camp. The bridge's own flag waits until the demon walls fall (Demonia8).

var started = false;

function init() {
	if( hasFlag("won") ) {
		soldier.remove();
		sorcerer.remove();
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
	setFlag("Demonia5.Demonia5");
	// The land's renown: the rank of Fame the army holds once this battle is won.
	setFame(4000);
	goto("Demonia7", "start");
}
