// MagusHall, past period: the magus plays against the hero; once beaten, his guard takes the stage.

function init() {
	if( hasFlag("magusBeaten") )
		gmagus.remove();
	else
		guard.remove();
}

function act_gmagus() {
	if( !this.ask("Will you play against me?") ) {
		this.talk("Then listen, and keep quiet.");
		return;
	}
	// The hero takes his lane beside his allies (the third, his key's), the camera shows the whole
	// stage on the left of the view: the magus, the notes' fall and, below the line where they are
	// struck, the judgements and the players; the duel's gauge stands on the right.
	hero.lock = true;
	hero.x = 8.5;
	hero.y = 9.9;
	hero.lookUp();
	scrollToPos(10.5, 6.0);
	startDDR(0);
	scrollTo(hero);
	hero.lock = false;
	setFlag("magusBeaten");
	this.talk("Well played. The stage is yours.");
}

function act_guard() {
	if( !this.ask("The magus is gone. One more song?") )
		return;
	hero.lock = true;
	hero.x = 8.5;
	hero.y = 9.9;
	hero.lookUp();
	scrollToPos(10.5, 6.0);
	startDDR(1);
	scrollTo(hero);
	hero.lock = false;
	this.talk("Not bad, for a traveller.");
}

// The musician in the green robe keeps the right lane of the duel below the stage.
function act_rariza() {
	this.talk("Shh! Dare to play against the magus, and I keep the right lane for you.");
}
