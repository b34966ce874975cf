// GhostForest, past period: the whispering wood and its ghost.

function on_whisper() {
	if( hasFlag("heardWhisper") )
		return;
	ghost.talk("Turn back... turn back...");
	hero.talk("Did that tree just speak?");
	setFlag("heardWhisper");
}

function act_ghost() {
	if( ask("Do you seek the demons' camp?") )
		this.talk("North, past the last trees. Few come back.");
	else
		this.talk("Then why are you here?");
}
