// Demonia5, past period: the demon pens. Vadid and the hero beat the catapult's crew and the guard: the
// demon Poutros, freed from his chains, joins the army with the catapult. The pens' flag waits
// until the ember bridge is held (Demonia6).

var started = false;

function init() {
	if( hasFlag("won") ) {
		catapult.remove();
		guard.remove();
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
	hero.talk("Poutros is free, and the catapult is ours: both march with us.");
	hero.special("addPoutros");
	hero.special("addCatapult");
	// The land's renown: the rank of Fame the army holds once this battle is won.
	setFame(3407);
	goto("Demonia6", "start");
}
