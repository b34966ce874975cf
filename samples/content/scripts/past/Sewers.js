// Sewers, past period: a stranger in the tunnels knows the way up.

function act_rariza() {
	if( !hasFlag("metRariza") ) {
		this.talk("Lost? The ladder east goes up into the capital.");
		setName("Rariza", "Rariza");
		setFlag("metRariza");
	} else
		this.talk("Mind the rats with the bombs.");
}
