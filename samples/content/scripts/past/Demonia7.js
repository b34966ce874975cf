// Demonia7, past period: the war camp. The recruiter's tent opens the army screen first (Fame buys
// troops), then Rariza and the hero beat the camp's two guards; on to the demon walls.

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
	recruiter.talk("Fame buys troops here. Step into the tent.");
	startTacticsStrategy();
	new Rariza(hero.x - 1, hero.y);
	startTactics(8, 6);
	setFlag("won");
	setFlag("Demonia7");
	// The land's renown: the rank of Fame the army holds once this battle is won.
	setFame(5000);
	goto("Demonia8", "start");
}
