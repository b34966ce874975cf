// Colosseum, past period: the gambler's bet and the arena's opening fight.

function on_arena() {
	if( hasFlag("fightAnnounced") )
		return;
	gambler.talk("Ladies and gentlemen, a new challenger!");
	setFlag("fightAnnounced");
}

function act_gambler() {
	if( hasFlag("won") ) {
		this.talk("Go on, the sewers are east. Nobody will follow you there.");
		return;
	}
	if( ask("Shall I bet on you?") ) {
		this.talk("Then win! There's 20 gold for you if you do.");
		global.gold = global.gold + 20;
		setFlag("won");
		setCollide(18, 6, 1, 2, "No");
	} else
		this.talk("Wise. Or scared.");
}

function init() {
	if( hasFlag("won") )
		setCollide(18, 6, 1, 2, "No");
}
