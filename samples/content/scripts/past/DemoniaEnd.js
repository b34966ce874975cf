// DemoniaEnd, past period: the demon throne. Vadid and the hero beat the lord's priest and his
// lieutenant in the land's last battle; the lord's wing, kept since in the futur's valley, is
// marked as won and given there, and the time stone carries the hero to Windvalley2 (futur).

var started = false;

function init() {
	if( hasFlag("won") ) {
		priest.remove();
		lieutenant.remove();
	}
}

// The hero at the middle: the last battle starts with Vadid beside the hero.
function on_battle() {
	if( started || hasFlag("won") )
		return;
	started = true;
	new Vadid(hero.x - 1, hero.y);
	startTactics(8, 6, true);
	setFlag("won");
	hero.talk("The throne is empty. The stone pulls us on, to the futur.");
	setFlag("Pyramid.gotWing");
	setFlag("Windvalley.gaveWing");
	teleport("Windvalley2", "futur");
}
